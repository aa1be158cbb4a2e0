# Writes OUTPUT, a header defining TALLIMORE_ICON_BYTES_<size> (a 32-bit count, for the
# resource script) for each size in SIZES, measured from FOLDER/icon-<size>.png.
#   cmake -DFOLDER=... -DSIZES="16;24" -DOUTPUT=... -P icon-bytes.cmake
set(text "// Written by the build from the icon images: do not edit.\n")
foreach(size ${SIZES})
  file(SIZE ${FOLDER}/icon-${size}.png bytes)
  string(APPEND text "#define TALLIMORE_ICON_BYTES_${size} ${bytes}L\n")
endforeach()
file(WRITE ${OUTPUT} "${text}")
