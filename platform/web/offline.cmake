# Writes the page's manifest and service worker into DIR after a build; the worker's cache is named after the bytes it keeps.
#
#   cmake -DDIR=build/web -DSOURCE=platform/web -DVERSION=1.0 -P platform/web/offline.cmake
#
# The cache name changes whenever any file of the page does, so browsers see a
# new worker for every new build and swap the whole set at once, and it stays
# the same for the same bytes, so a rebuild from another folder is identical.

foreach(var DIR SOURCE VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "offline.cmake needs -D${var}=...")
  endif()
endforeach()

# The template's first line says what it is; JSON itself has no comments.
file(READ ${SOURCE}/manifest.webmanifest.in manifest)
string(FIND "${manifest}" "\n" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${manifest}" ${end} -1 manifest)
string(CONFIGURE "${manifest}" manifest @ONLY)
file(WRITE ${DIR}/manifest.webmanifest "${manifest}")

# Everything the page loads; the folder's own address is answered with index.html.
set(files index.html index.js index.wasm manifest.webmanifest icon.svg icon-180.png icon-192.png icon-512.png)
set(digests "")
set(FILE_LIST "")
foreach(name ${files})
  file(SHA256 ${DIR}/${name} digest)
  string(APPEND digests "${name} ${digest}\n")
  string(APPEND FILE_LIST "'${name}', ")
endforeach()
string(REGEX REPLACE ", $" "" FILE_LIST "${FILE_LIST}")
string(SHA256 build "${digests}")
string(SUBSTRING ${build} 0 16 build)
set(CACHE_NAME "colvane3d-${VERSION}-${build}")

configure_file(${SOURCE}/sw.js.in ${DIR}/sw.js @ONLY)
