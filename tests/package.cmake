# The .deb and .tar.gz from an optimised tree of their own beside this one,
# unpacked into temporary roots and run as installed.
add_test(NAME package_deb
  COMMAND "${Python3_EXECUTABLE}" "${CMAKE_CURRENT_SOURCE_DIR}/package/test_deb.py"
          "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}-pkg")
set_tests_properties(package_deb PROPERTIES TIMEOUT 900)
