# byte_list(<file> <out_list> <out_size>): the file's bytes as a C initialiser list
# ("0x3c, 0x21, ...", sixteen a line) and their count. Included by the embedding scripts.
function(byte_list file out_list out_size)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
  # Sixteen bytes a line (CMake regexes have no {n}).
  string(REPEAT "0x.., " 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
  set(${out_list} "${bytes}" PARENT_SCOPE)
  set(${out_size} "${size}" PARENT_SCOPE)
endfunction()
