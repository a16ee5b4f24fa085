# SPDX-License-Identifier: MIT
# Run by CPack before it packs the staged files: the binary loses its
# .comment section (the compilers' names) as dh_strip takes it from Debian's
# packages; CPack's own strip keeps it.
file(GLOB_RECURSE binaries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/zubi")
foreach(binary ${binaries})
  execute_process(COMMAND objcopy --remove-section=.comment "${binary}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
