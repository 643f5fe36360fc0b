// The artwork library is its embedded files; this unit only gives the static library an object of its own,
// which the build tools need to create it.
namespace kivo::resources {
int artworkLibraryAnchor = 0;
} // namespace kivo::resources
