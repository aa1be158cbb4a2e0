# gzip_file(<target> <input> <output>): compresses <input> to <output> as part of the
# default build, the way Debian wants documentation compressed: best compression, and
# neither the file's name nor its time inside, so two builds give the same bytes.
function(gzip_file target input output)
  get_filename_component(name "${output}" NAME_WLE)
  get_filename_component(folder "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${input} ${folder}/${name}
    COMMAND gzip -9nf ${folder}/${name}
    DEPENDS ${input}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
