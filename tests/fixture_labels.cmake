# Read by ctest after the discovered tests: the tests that read sample files run in the virtual
# X display like every real-kit test, so they carry both labels (discovery passes only one).
if(platform_fixture_tests)
  set_tests_properties(${platform_fixture_tests} PROPERTIES LABELS "platform;fixtures")
endif()
