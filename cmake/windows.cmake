# The desktop program for Windows x64, colv-desktop.exe: the same sources, GLUT from Debian's freeglut source linked in, the game's icon and version.
#
# It needs only the DLLs that come with every Windows (opengl32, glu32, gdi32,
# user32, winmm, kernel32, advapi32, msvcrt): freeglut, libstdc++ and libgcc
# are linked in statically. freeglut is built from the source package that
# scripts/setup fetches with apt-get source (Debian's own GLUT, with Debian's
# patches), once per build folder, as the first step of the build; nothing is
# downloaded here.
include(ExternalProject)
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(COLV_RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB COLV_FREEGLUT_FOUND /usr/local/src/freeglut/freeglut-*/CMakeLists.txt)
list(SORT COLV_FREEGLUT_FOUND COMPARE NATURAL ORDER DESCENDING)
list(TRANSFORM COLV_FREEGLUT_FOUND REPLACE "/CMakeLists.txt$" "")
list(POP_FRONT COLV_FREEGLUT_FOUND COLV_FREEGLUT_DEFAULT)
set(COLV_FREEGLUT_SOURCE "${COLV_FREEGLUT_DEFAULT}" CACHE PATH
  "freeglut's unpacked Debian source (scripts/setup --dev or --release puts it in /usr/local/src/freeglut)")
if(NOT EXISTS "${COLV_FREEGLUT_SOURCE}/CMakeLists.txt" OR NOT EXISTS "${COLV_FREEGLUT_SOURCE}/debian/copyright")
  message(FATAL_ERROR "No freeglut source in '${COLV_FREEGLUT_SOURCE}': run scripts/setup --dev (or --release), "
    "which fetches Debian's into /usr/local/src/freeglut, or set COLV_FREEGLUT_SOURCE")
endif()

# freeglut as the GLUT (glut.h, libglut.a), as Debian builds it for Linux.
# Its objects map the source folder out, as the release maps ours.
set(COLV_FREEGLUT ${CMAKE_BINARY_DIR}/freeglut)
set(freeglut_flags "")
if(COLV_RELEASE)
  set(freeglut_flags "-ffile-prefix-map=${COLV_FREEGLUT_SOURCE}=freeglut -ffile-prefix-map=${COLV_FREEGLUT}=build")
endif()
ExternalProject_Add(freeglut
  SOURCE_DIR ${COLV_FREEGLUT_SOURCE}
  PREFIX ${COLV_FREEGLUT}
  INSTALL_DIR ${COLV_FREEGLUT}/install
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_C_FLAGS=${freeglut_flags}
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF
    -DFREEGLUT_BUILD_STATIC_LIBS=ON
    -DFREEGLUT_BUILD_DEMOS=OFF
    -DFREEGLUT_REPLACE_GLUT=ON
  BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libglut.a
  UPDATE_COMMAND ""
  # Its compiler warnings are Debian's source's, not ours to mend.
  LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
file(MAKE_DIRECTORY ${COLV_FREEGLUT}/install/include)
add_library(colv_freeglut STATIC IMPORTED)
set_target_properties(colv_freeglut PROPERTIES
  IMPORTED_LOCATION ${COLV_FREEGLUT}/install/lib/libglut.a
  INTERFACE_INCLUDE_DIRECTORIES ${COLV_FREEGLUT}/install/include
  INTERFACE_COMPILE_DEFINITIONS FREEGLUT_STATIC
  INTERFACE_LINK_LIBRARIES "opengl32;glu32;gdi32;winmm")
add_dependencies(colv_freeglut freeglut)

# The icon: the game's SVG drawn at the sizes Windows shows (lists, the title
# bar, the taskbar, Explorer's large icons), packed into one .ico.
set(COLV_ICO ${CMAKE_BINARY_DIR}/colvane3d.ico)
set(icon_pngs "")
foreach(size 16 24 32 48 64 256)
  set(png ${CMAKE_BINARY_DIR}/icon/colvane3d-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
    COMMAND ${COLV_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/data/colvane3d.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/data/colvane3d.svg
    VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
add_custom_command(OUTPUT ${COLV_ICO}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/platform/windows/make-ico.py ${COLV_ICO} ${icon_pngs}
  DEPENDS ${icon_pngs} ${CMAKE_SOURCE_DIR}/platform/windows/make-ico.py
  VERBATIM)
configure_file(${CMAKE_SOURCE_DIR}/platform/windows/colv-desktop.rc.in ${CMAKE_BINARY_DIR}/colv-desktop.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/colv-desktop.rc PROPERTIES OBJECT_DEPENDS ${COLV_ICO})

# A console program (subsystem CUI), as colv-desktop is: its console window
# shows "game over" and the score. -static takes libstdc++ and libgcc in; -s
# leaves the symbols and debug information out; no time stamp in the PE
# header, so the same sources give the same bytes.
add_executable(colv-desktop
  ${COLV_FRAME_SOURCES} ${COLV_MAIN_SOURCE} ${COLV_GAME_SOURCES}
  ${CMAKE_SOURCE_DIR}/platform/windows/display.cpp
  ${CMAKE_BINARY_DIR}/colv-desktop.rc)
target_include_directories(colv-desktop PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(colv-desktop PRIVATE colv_freeglut)
target_link_options(colv-desktop PRIVATE -static -s -Wl,--no-insert-timestamp)

if(COLV_TESTS)
  # What starts the program in the tests: wine, in the test run's own prefix
  # (tests/platform/windows/wine_prefix.py says which environment and why).
  set(COLV_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/platform/windows/wine_prefix.py
    run ${COLV_WINE_PREFIX})
  add_subdirectory(tests/platform/windows)
endif()
