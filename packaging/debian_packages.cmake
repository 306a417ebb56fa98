# The two Debian packages, made by `cpack -G DEB` in a build tree (scripts/package.sh).
set(ZELJOB_PACKAGE_MAINTAINER "ZelJob team <zeljob@example.org>" CACHE STRING
    "Maintainer field of the Debian packages")

include(${CMAKE_CURRENT_LIST_DIR}/registry_text.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeljob)
set(CPACK_PACKAGE_VENDOR "ZelJob team")
set(CPACK_PACKAGE_CONTACT "${ZELJOB_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# Staged with DESTDIR, so that the install steps written as code (the registry file, the link in
# the tools folder) see the final prefix /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zeljob reference_tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zeljob)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_ZELJOB_PACKAGE_NAME zeljob)
# The webhook loads libcurl when it posts, and the journal's entries libsystemd, which the library
# scan cannot see; a mail needs a mail transfer agent's sendmail only when the installation asks
# for mail.
set(CPACK_DEBIAN_ZELJOB_PACKAGE_DEPENDS "libcurl4, libsystemd0")
set(CPACK_DEBIAN_ZELJOB_PACKAGE_SUGGESTS "default-mta | mail-transport-agent")
set(CPACK_DEBIAN_ZELJOB_DESCRIPTION
  "build data-warehouse extraction jobs and run them
ZelJob defines and runs data-warehouse extraction jobs. A job is a list of
numbered job lines; each runs one outside program (one of eight extraction and
warehouse tools from the tools folder, or a script of the user's own), in
parallel wherever the lines' wait lists allow, with skip, repeat and
stop-on-error rules. Jobs are built in an editor window and kept as XML job
files, and run from the editor or unattended from cron or a systemd timer.
Every run gets its own folder, two HTML reports and one system log entry.
.
The job line tools themselves are not part of this package; the registry
file /etc/zeljob/registry.reg names the folder they are in.")
# Local edits of the registry file (another tools folder) survive upgrades.
zeljob_sysconf_folder("${CPACK_PACKAGING_INSTALL_PREFIX}" "${CMAKE_INSTALL_SYSCONFDIR}"
  zeljob_package_sysconf)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/conffiles "${zeljob_package_sysconf}/zeljob/registry.reg\n")
set(CPACK_DEBIAN_ZELJOB_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)

set(CPACK_DEBIAN_REFERENCE_TOOLS_PACKAGE_NAME zeljob-reference-tools)
set(CPACK_DEBIAN_REFERENCE_TOOLS_PACKAGE_DEPENDS "zeljob (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_REFERENCE_TOOLS_DESCRIPTION
  "stand-in job line tools and the demo job for ZelJob
One program installed into the ZelJob tools folder under the name of every job
line tool (RunVaroJob.exe, HalvexUserDownload.exe, RunQuillon.exe,
StageLoad.exe, AggRefresh.exe, WhQualityVerify.exe, HierPurge.exe). It follows
the job line tool contract, and its options choose its result, so that jobs
can be tried out and every rule of a run shown without the real tools.
.
The demo job is installed in /usr/share/zeljob/examples. A production
installation leaves this package out.")

include(CPack)
