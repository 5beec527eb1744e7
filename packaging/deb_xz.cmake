# Run by cpack after it packs: cpack compresses only the files' archive with xz, so the package
# is remade by dpkg-deb from its own contents, both archives in xz, as Debian's tools make a
# package (dpkg-deb dates and sorts the files by SOURCE_DATE_EPOCH, as cpack did). Without
# dpkg-deb cpack's package stays as it is.
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  return()
endif()
foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${DPKG_DEB} --raw-extract "${package}" "${tree}" RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${package}"
      OUTPUT_QUIET RESULT_VARIABLE failed)
  endif()
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not remake ${package}")
  endif()
endforeach()
