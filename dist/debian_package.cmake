# The Debian package: `make package` gives build/varnhold_VERSION_amd64.deb from the install
# rules above. Its dependencies come from the binaries (dpkg-shlibdeps), never from a list.
set(VARNHOLD_MAINTAINER "Varnhold maintainers <maintainers@varnhold.example>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnhold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VARNHOLD_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders made while staging are 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The synopsis is the project's description; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "When you join an Unreal Tournament server, the game downloads the maps,
textures, music, sounds and code packages it needs into its cache folder,
under meaningless names. Varnhold shows those cached files under their real
names and copies the ones you choose into the game's own content folders or
into a folder of your choice, without ever changing the cache.
.
The package holds the window (varnhold) and varnhold-cli, which does the same
from a terminal and also tells what each cached package is, whether it is
damaged, and which packages a map needs.")

include(CPack)
