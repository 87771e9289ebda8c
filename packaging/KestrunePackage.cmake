# The Debian packages: `cpack -G DEB` in the build folder makes kestrune (client, save tool, desktop
# files), kestrune-server and kestrune-data (the data both read, architecture-independent).
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VENDOR "The Kestrune developers")
set(CPACK_PACKAGE_CONTACT "The Kestrune developers <kestrune@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server data)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kestrune.example.org")
# Dependencies from what the programs link, as dpkg-shlibdeps reads them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS OFF)

set(data_depends "kestrune-data (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_GAME_PACKAGE_NAME kestrune)
# The fonts are the system's (Debian's games policy), so the client depends on them by hand.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "${data_depends}, fonts-dejavu-core, fonts-wqy-microhei")
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "3D team shooter on foot, in tanks and in planes
Soldiers of two teams fight on small maps on foot and in tanks and planes.
A match is played offline against bots, or online against other players
through a game server. This package holds the game client and the profile
tool kestrune-save.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME kestrune-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${data_depends}")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "game server and web service for the Kestrune team shooter
kestrune-server hosts several matches of the Kestrune team shooter over
WebSocket and serves the web service the clients ask for server lists,
notices and the clock.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME kestrune-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DATA_DESCRIPTION
    "data files for the Kestrune team shooter
Maps, weapons, soldier and interface data read by the Kestrune client and the
Kestrune game server.")

include(CPack)
