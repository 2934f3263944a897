# Stand-in programs for the tests (tests/fakes). The PowerShell stand-in is built as "powershell"
# and copied to "powershell.exe" in build/fakes/bin, which the tests put first on PATH.
set(VARDUNA_FAKES_BIN ${CMAKE_BINARY_DIR}/fakes/bin)
add_executable(fake_powershell ${CMAKE_SOURCE_DIR}/tests/fakes/powershell.cpp)
set_target_properties(fake_powershell PROPERTIES OUTPUT_NAME powershell RUNTIME_OUTPUT_DIRECTORY ${VARDUNA_FAKES_BIN})
target_link_libraries(fake_powershell PRIVATE PkgConfig::DEPS)
add_custom_command(TARGET fake_powershell POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:fake_powershell> ${VARDUNA_FAKES_BIN}/powershell.exe)

# The test programs are defined after this file is read: tie them to the stand-ins, and to the
# command-line caller that some of them run, at the end.
function(varduna_fakes_for_tests)
  foreach(area platform lib sevk)
    if(TARGET test_${area})
      add_dependencies(test_${area} fake_powershell)
      if(TARGET varduna-invoke)
        add_dependencies(test_${area} varduna-invoke)
      endif()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL varduna_fakes_for_tests)
