# What `cmake --install` and `cpack` ship: the libraries and headers (installed by
# merrow_library), the resources, a CMake package (find_package(Merrow CONFIG)), a pkg-config
# file and a Debian package. Test kits, benchmarks, fuzzers and example hosts are not shipped.
include(CMakePackageConfigHelpers)

set(MERROW_INSTALL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Merrow)

install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/ DESTINATION ${MERROW_INSTALL_RESOURCES_DIR})

install(EXPORT MerrowTargets NAMESPACE Merrow:: FILE MerrowTargets.cmake DESTINATION ${MERROW_INSTALL_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MerrowConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/MerrowConfig.cmake
  INSTALL_DESTINATION ${MERROW_INSTALL_CMAKE_DIR}
  PATH_VARS MERROW_INSTALL_RESOURCES_DIR)
# The version is 0.x: a host asks for the minor version it was written for.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/MerrowConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/MerrowConfig.cmake
  ${PROJECT_BINARY_DIR}/package/MerrowConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/MerrowResourcesLocation.cpp.in
  DESTINATION ${MERROW_INSTALL_CMAKE_DIR})

# Appends `target` to the global list MERROW_LINK_ORDER after the libraries it links.
function(merrow_visit_links target)
  get_property(seen GLOBAL PROPERTY MERROW_LINK_SEEN)
  if(target IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY MERROW_LINK_SEEN ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  foreach(link IN LISTS links)
    if(TARGET ${link})
      get_target_property(imported ${link} IMPORTED)
      if(NOT imported)
        merrow_visit_links(${link})
      endif()
    endif()
  endforeach()
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_property(GLOBAL APPEND PROPERTY MERROW_LINK_ORDER ${target})
  endif()
endfunction()

# pkg-config: every library, each before those it links. The prefix is found from the file's
# own place, so a moved tree keeps working.
get_property(merrow_installed GLOBAL PROPERTY MERROW_INSTALLED_LIBRARIES)
foreach(library IN LISTS merrow_installed)
  merrow_visit_links(${library})
endforeach()
get_property(merrow_libraries GLOBAL PROPERTY MERROW_LINK_ORDER)
list(REVERSE merrow_libraries)
list(TRANSFORM merrow_libraries PREPEND "-l")
list(JOIN merrow_libraries " " MERROW_PC_LIBS)
file(RELATIVE_PATH MERROW_PC_PREFIX_FROM_PCDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" MERROW_PC_PREFIX_FROM_PCDIR "${MERROW_PC_PREFIX_FROM_PCDIR}")
# What the static libraries link privately, all of it linked shared: named as plain libraries
# rather than as pkg-config modules, whose --static expansion would ask for the static
# archives of their own dependencies (curl's TLS, SSH, LDAP and compression libraries).
set(merrow_private_libs curl ssl crypto ${PANGOCAIRO_LIBRARIES} ${CAIRO_LIBRARIES} ${UUID_LIBRARIES}
  rlottie phonenumber pthread)
list(REMOVE_DUPLICATES merrow_private_libs)
list(TRANSFORM merrow_private_libs PREPEND "-l")
list(JOIN merrow_private_libs " " MERROW_PC_LIBS_PRIVATE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/merrow.pc.in ${PROJECT_BINARY_DIR}/package/merrow.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/merrow.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Debian package of the SDK (cpack -G DEB), installed into /usr.
set(CPACK_PACKAGE_NAME libmerrow-dev)
set(CPACK_PACKAGE_VENDOR "Merrow")
set(CPACK_PACKAGE_CONTACT "Merrow developers <merrow@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Merrow: a framework for scripted chatbot conversations (SDK)")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# What a host needs to compile and link against the SDK: the headers the public headers
# include and the libraries the static or shared libraries link.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libspdlog-dev, libfmt-dev, nlohmann-json3-dev, libicu-dev, libphonenumber-dev, libsqlite3-dev, \
libcurl4-openssl-dev, libssl-dev, libpng-dev, libjpeg62-turbo-dev | libjpeg-dev, libgif-dev, libcairo2-dev, \
libpango1.0-dev, librlottie-dev, uuid-dev, fonts-dejavu-core, fonts-noto-color-emoji, pkg-config")
include(CPack)
