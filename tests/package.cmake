# The .deb and the .tar.gz, made once by `make package` in a tree beside this
# one; then checked as a distribution would and installed, played and purged.
set(_package_build "${CMAKE_BINARY_DIR}-pkg")
add_test(NAME package_build
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/package/build_packages.py"
          "${CMAKE_SOURCE_DIR}" "${_package_build}")
set_tests_properties(package_build PROPERTIES TIMEOUT 900 FIXTURES_SETUP hwirodam_packages)

foreach(name lint install)
  add_test(NAME package_${name}
    COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/package/test_${name}.py"
            "${CMAKE_SOURCE_DIR}" "${_package_build}")
  set_tests_properties(package_${name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED hwirodam_packages)
endforeach()
