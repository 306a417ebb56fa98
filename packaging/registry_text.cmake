# The registry file's text and its place: used when the build tree is configured and again by the
# install step, so both write the same form.

# The registry file naming `tools_folder` (ending in '/') as the tools folder of `version`.
function(zeljob_registry_text tools_folder version out_var)
  string(REPLACE "\\" "\\\\" escaped "${tools_folder}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  string(CONCAT text
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\Version Info]\n"
    "\"Current Version\"=\"${version}\"\n\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Varo\\VaroNexa\\${version}\\Install Info]\n"
    "\"Nexa_utils_path\"=\"${escaped}\"\n")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# The system configuration folder of an install prefix, by the rule of GNUInstallDirs that the
# installed program applies to its own prefix at run time: /etc for / and /usr, /etc/opt/<name>
# for /opt/<name>, <prefix>/etc otherwise; an absolute `sysconfdir` as it is.
function(zeljob_sysconf_folder prefix sysconfdir out_var)
  string(REGEX REPLACE "/+$" "" root "${prefix}")
  if(IS_ABSOLUTE "${sysconfdir}")
    set(folder "${sysconfdir}")
  elseif(root STREQUAL "" OR root STREQUAL "/usr")
    set(folder "/${sysconfdir}")
  elseif(root MATCHES "^/opt/" AND NOT root MATCHES "^/opt/homebrew/")
    set(folder "/${sysconfdir}${root}")
  else()
    set(folder "${root}/${sysconfdir}")
  endif()
  set(${out_var} "${folder}" PARENT_SCOPE)
endfunction()
