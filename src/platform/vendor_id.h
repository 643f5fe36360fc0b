#pragma once
// The per-install device identifier the gateway receives as "Kivo-Idfv" and as query entry "idfv".

#include <QString>

namespace kivo::platform {

// A random UUID made on first use and kept in the data directory, in upper-case hyphenated form
// ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"). When none can be made or kept it logs
// "identifierForVendor was nil — Kivo-Idfv sent as empty string" (once per process) and returns the empty
// text. Thread-safe; processes sharing a data directory agree on one identifier.
QString vendorID();

} // namespace kivo::platform
