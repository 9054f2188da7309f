# Read by ctest after the discovered tests: they share the display's tray and key grabs.
if(tray_tests_TESTS)
  set_tests_properties(${tray_tests_TESTS} PROPERTIES RUN_SERIAL TRUE)
endif()
