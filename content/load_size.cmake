# cmake -DPACK=<pack folder> -DOUT=<file> -P load_size.cmake
# Writes the declaration file that tells the loading screen how many bytes
# loading reads: every file of the pack except the music (streamed when it
# first plays) and the loading screen's own pictures (read before).
# Files in subfolders (the episode) count too.
file(GLOB_RECURSE files "${PACK}/*")
set(total 0)
foreach(f ${files})
  get_filename_component(name "${f}" NAME)
  if(name MATCHES "\\.mod$" OR name MATCHES "^intro_" OR name STREQUAL "load_size")
    continue()
  endif()
  file(SIZE "${f}" size)
  math(EXPR total "${total} + ${size}")
endforeach()
file(WRITE "${OUT}.new"
     "// Made by the build: the bytes the loading screen waits for.\n"
     "zrt_run \"SetLoadSize(${total});\"\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
