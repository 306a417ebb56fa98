# Install step: writes the registry file that names the installed tools folder, below the prefix
# given at install time (also `cmake --install --prefix P`); DESTDIR staging keeps the final
# prefix in the file. Expects ZELJOB_VERSION, ZELJOB_INSTALL_TOOLSDIR, ZELJOB_INSTALL_SYSCONFDIR.
include("${CMAKE_CURRENT_LIST_DIR}/registry_text.cmake")

string(REGEX REPLACE "/+$" "" zeljob_prefix "${CMAKE_INSTALL_PREFIX}")
zeljob_sysconf_folder("${zeljob_prefix}" "${ZELJOB_INSTALL_SYSCONFDIR}" zeljob_sysconf)
zeljob_registry_text("${zeljob_prefix}/${ZELJOB_INSTALL_TOOLSDIR}/" "${ZELJOB_VERSION}"
  zeljob_registry)
set(zeljob_registry_file "$ENV{DESTDIR}${zeljob_sysconf}/zeljob/registry.reg")
message(STATUS "Installing: ${zeljob_registry_file}")
file(WRITE "${zeljob_registry_file}" "${zeljob_registry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zeljob_registry_file}")
