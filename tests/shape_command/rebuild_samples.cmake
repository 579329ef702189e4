# Makes the sample files into OUT with assets/make_assets.cmake and compares them with ASSETS.
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -DMAKE_ASSETS=${MAKE_ASSETS} -DKIT=${KIT} -DOUT=${OUT}
                        -P ${ASSETS}/make_assets.cmake
                COMMAND_ERROR_IS_FATAL ANY)
set(differ "")
foreach(name ${SHOW_FILES} pictures/quorl.png pictures/kreis.png pictures/kreis2.png)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${ASSETS}/${name} ${OUT}/${name}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    list(APPEND differ ${name})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "rebuilt sample files differ from assets/: ${differ}")
endif()
