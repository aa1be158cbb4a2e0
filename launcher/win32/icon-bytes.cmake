# Writes OUTPUT, the header that gives the resource script its icon group, for the sizes
# in SIZES with the images FOLDER/icon-<size>.png (each stored as it is):
#   TALLIMORE_ICON_COUNT      the number of images
#   TALLIMORE_ICON_DIRECTORY  per image: width and height as one byte each (0 stands for
#                             256), colour count 0 and a reserved byte, planes 1, 32 bits
#                             per pixel, the byte count (32 bits, hence L) and its id
#   TALLIMORE_ICON_IMAGES     per image: "<id> RT_ICON <file>"
#   cmake -DFOLDER=... -DSIZES="16;24" -DOUTPUT=... -P icon-bytes.cmake
set(directory "")
set(images "")
set(id 0)
foreach(size ${SIZES})
  math(EXPR id "${id} + 1")
  file(SIZE ${FOLDER}/icon-${size}.png bytes)
  math(EXPR width_and_height "(${size} % 256) * 257" OUTPUT_FORMAT HEXADECIMAL)
  list(APPEND directory "${width_and_height}, 0, 1, 32, ${bytes}L, ${id}")
  list(APPEND images "${id} 3 \"icon-${size}.png\"")
endforeach()
list(JOIN directory ", " directory)
list(JOIN images " " images)
file(WRITE ${OUTPUT} "// Written by the build from the icon images: do not edit.
#define TALLIMORE_ICON_COUNT ${id}
#define TALLIMORE_ICON_DIRECTORY ${directory}
#define TALLIMORE_ICON_IMAGES ${images}
")
