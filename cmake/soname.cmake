# read_soname(<variable> <library file>): the soname of a shared library,
# read off the library itself, for the libraries the programs load when
# first needed instead of linking them; empty when it cannot be read.
function(read_soname variable library_file)
  set(soname "")
  if(library_file AND CMAKE_OBJDUMP)
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library_file}
                    OUTPUT_VARIABLE headers ERROR_QUIET RESULT_VARIABLE result)
    if(result EQUAL 0 AND headers MATCHES "\n *SONAME +([^ \n]+)")
      set(soname ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${variable} ${soname} PARENT_SCOPE)
endfunction()
