# Third-party libraries, all from Debian's packages (scripts/install-deps.sh).
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Concurrent Test)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(Cups REQUIRED)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)

# Debian ships MuPDF as static archives with a stale pkg-config file, so the link line is spelled out.
find_library(MUPDF_LIB NAMES libmupdf.a mupdf REQUIRED)
find_library(MUPDF_THIRD_LIB NAMES libmupdf-third.a mupdf-third REQUIRED)
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
set(MUPDF_DEPENDENCIES mujs gumbo openjp2 jbig2dec jpeg harfbuzz freetype z m)

# Executables that ship link the archive; the test build shares one shared library made from it, since every
# executable that links the archive carries about 44 MB of built-in fonts.
if(RAVAVIDIR_TESTS OR RAVAVIDIR_FUZZ)
  set(RAVAVIDIR_SHARED_MUPDF_DEFAULT ON)
else()
  set(RAVAVIDIR_SHARED_MUPDF_DEFAULT OFF)
endif()
option(RAVAVIDIR_SHARED_MUPDF "Link MuPDF through one shared library made from the archive" ${RAVAVIDIR_SHARED_MUPDF_DEFAULT})

if(RAVAVIDIR_SHARED_MUPDF)
  add_library(mupdf_shared SHARED "${CMAKE_SOURCE_DIR}/cmake/empty.c")
  target_link_libraries(mupdf_shared PRIVATE
    -Wl,--whole-archive ${MUPDF_LIB} ${MUPDF_THIRD_LIB} -Wl,--no-whole-archive
    PUBLIC ${MUPDF_DEPENDENCIES})
  set_target_properties(mupdf_shared PROPERTIES OUTPUT_NAME ravavidir-mupdf)
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  target_link_libraries(MuPDF::MuPDF INTERFACE mupdf_shared)
else()
  add_library(MuPDF::MuPDF INTERFACE IMPORTED)
  target_link_libraries(MuPDF::MuPDF INTERFACE ${MUPDF_LIB} ${MUPDF_THIRD_LIB} ${MUPDF_DEPENDENCIES})
endif()
target_include_directories(MuPDF::MuPDF INTERFACE ${MUPDF_INCLUDE_DIR})

if(RAVAVIDIR_TESTS)
  find_package(GTest REQUIRED)
  find_package(benchmark REQUIRED)
endif()
