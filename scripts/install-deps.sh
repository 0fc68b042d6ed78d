#!/usr/bin/env bash
# Installs every Debian package that building, running and testing RAV Avidir needs.
# Only what is missing is installed; the package lists are refreshed once, and only then.
set -euo pipefail

PACKAGES=(
  # toolchain
  cmake g++ pkg-config make ninja-build
  # fuzzing (libFuzzer and sanitizer runtimes)
  clang libclang-rt-14-dev
  # Qt 6 widgets; the SVG plugins draw the bundled icons
  qt6-base-dev libqt6svg6
  # MuPDF (static archives) and the libraries its archive needs
  libmupdf-dev libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev
  libharfbuzz-dev libfreetype-dev libfontconfig-dev libssl-dev zlib1g-dev liblcms2-dev
  # the colour table generator reads Ghostscript's default CMYK profile
  libgs-common
  # hang watchdog: stack unwinding in a signal handler, symbols from DWARF/ELF, eu-stack for its test
  libunwind-dev libdw-dev elfutils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fonts: URW base35 for the standard 14, DejaVu as the fixed fallback face
  fonts-urw-base35 fonts-dejavu-core
  # test oracles and the virtual display for screenshots
  qpdf poppler-utils mupdf-tools ghostscript xvfb xauth
  # the desktop entry's checks and the window scripts: validation, MIME defaults, key presses on X
  desktop-file-utils xdg-utils xdotool
  # the other viewers the start-up benchmark compares with
  zathura zathura-pdf-poppler mupdf
  # OCR of scanned pages on export: Tesseract with its English data
  libtesseract-dev libleptonica-dev tesseract-ocr-eng
  # a German locale, so tests can check that numbers in PDF bytes ignore the user's locale
  locales
  # printing: libcups for the print service; the scheduler, its tools and the cups-pdf queue for its test
  libcups2-dev cups cups-client printer-driver-cups-pdf
)

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

# Compiles the German test locale once, after the packages (which bring localedef's sources).
ensure_test_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
    echo "Generating the de_DE.UTF-8 locale"
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if ((${#missing[@]} == 0)); then
  ensure_test_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
ensure_test_locale
