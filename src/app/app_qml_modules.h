#pragma once
// The app's QML modules are static libraries; each must be imported once into the program that loads
// Main.qml, or the engine cannot find it. The program and the tests that load the whole window share this
// list, so a new module is added in one place.

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kivo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_PresentPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_HomeModelPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_HomePlugin)
Q_IMPORT_QML_PLUGIN(Kivo_DetailsPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_BackgroundPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_PlacesPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_SettingsPlugin)
