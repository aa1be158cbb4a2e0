# gzip_file(<target> <input> <output>): compresses <input> to <output> as part of the
# default build, the way Debian wants documentation compressed: best compression, and
# neither the file's name nor its time inside, so two builds give the same bytes.
# The input is only read, never copied or renamed, so an in-source build (where the output
# sits next to the input) leaves the tracked file alone; a half-written output is never left
# under the final name.
function(gzip_file target input output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2.part\" && mv \"$2.part\" \"$2\"" gzip_file ${input} ${output}
    DEPENDS ${input}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
