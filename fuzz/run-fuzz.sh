#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, AddressSanitizer, UBSan) and runs one of them.
#   fuzz/run-fuzz.sh TARGET SECONDS      e.g. fuzz/run-fuzz.sh xref_fuzzer 600
# The working corpus lives in build-fuzz/corpus-TARGET and is seeded from a few small files of the
# shared corpus when that is present. Findings are written to build-fuzz/findings-TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:?usage: fuzz/run-fuzz.sh TARGET SECONDS}
RUN_SECONDS=${2:?usage: fuzz/run-fuzz.sh TARGET SECONDS}
BUILD_DIR=${BUILD_DIR:-build-fuzz}
CORPUS_FILES=${RAVAVIDIR_CORPUS_DIR:-../shared/corpus}/files

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRAVAVIDIR_FUZZ=ON -DRAVAVIDIR_TESTS=OFF > /dev/null
cmake --build "$BUILD_DIR" --target "$TARGET" -j 4

corpus="$BUILD_DIR/corpus-$TARGET"
findings="$BUILD_DIR/findings-$TARGET"
mkdir -p "$corpus" "$findings"
for seed in gen-mu-boxes-offset-origin.pdf gen-rl-pages-rotated.pdf gen-rl-pages-r2-rc4-40.pdf gen-rl-form.pdf \
            gen-rl-pages-r3-rc4-128.pdf pub-pdfjs-inks-basic.pdf pub-pdfjs-textfields-comb.pdf \
            pub-qpdf-enc-r4-aes128.pdf pub-qpdf-enc-r4-aes128-clearmeta.pdf pub-qpdf-dmg-prev-loop.pdf; do
  if [[ -f "$CORPUS_FILES/$seed" ]]; then cp -n "$CORPUS_FILES/$seed" "$corpus/"; fi
done

# Small encrypted files with object streams, which the shared corpus has only in larger files.
base="$CORPUS_FILES/gen-rl-pages-rotated.pdf"
if command -v qpdf > /dev/null && [[ -f "$base" ]]; then
  qpdf --object-streams=generate --encrypt "" owner 128 --use-aes=y -- "$base" "$corpus/seed-aes-objstm.pdf" || true
  qpdf --allow-weak-crypto --object-streams=generate --encrypt "" owner 40 -- "$base" "$corpus/seed-rc4-objstm.pdf" || true
fi

# The appearance replay reads content streams, not files: seed it with small streams of its own.
DICT=fuzz/pdf.dict
if [[ "$TARGET" == appearance_replay_fuzzer ]]; then
  DICT=fuzz/appearance.dict
  printf 'BT /F1 12 Tf 0 g 10 5 Td (Hi) Tj ET' > "$corpus/seed-show"
  printf 'q 1 0 0 rg 10 10 100 20 re W n BT /Helv 0 Tf [(A) -500 (B)] TJ 0 -14 TD (x) \x27 T* <FEFF00410042> Tj ET Q' > "$corpus/seed-ops"
  printf 'BT /C 9 Tf <00030004> Tj 1 0 0 12 5 6 Tm 50 Tz 2 Tc 3 Tw (a\\(b\\)c\\101) Tj ET' > "$corpus/seed-strings"
fi

# The placement scan reads content streams too.
if [[ "$TARGET" == content_placements_fuzzer ]]; then
  DICT=fuzz/appearance.dict
  printf 'q 100 0 0 50 72 600 cm /Im1 Do Q' > "$corpus/seed-placement"
  printf '1 2 3 4 5 6 7 8 cm (/X (nested\\) )) [/Y <<>>] << /Z >> > <2F> %% /W Do\n/Im0 Do' > "$corpus/seed-skips"
fi

# The package reader: a seed of each shape, and a malloc cap above what 20,000 bytes may inflate to
# (1032 x 20,000 + 64 KiB, about 21 MB) but far below what a claimed size could ask for.
LIMITS="-rss_limit_mb=4096"
if [[ "$TARGET" == fallback_package_fuzzer ]]; then
  LIMITS="-rss_limit_mb=2048 -malloc_limit_mb=64"
  printf '%%PDF-1.4\n1 0 obj<<>>endobj\n%%%%EOF\n\nRAVAVIDIR1\n\0\0\0\0\0\0\0\2{}\0\0\0\0\0\0\0\3abc' > "$corpus/seed-legacy"
  printf '<< /Type /RAVAvidirPackage /TemplateLength 3 /Template <00616263> /FormLength 2 /Form <007B7D> >>' > "$corpus/seed-inline"
  if [[ -f tests/document/data/package-seed.pdf ]]; then cp -n tests/document/data/package-seed.pdf "$corpus/"; fi
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$BUILD_DIR/fuzz/$TARGET" -max_total_time="$RUN_SECONDS" -max_len=20000 $LIMITS \
  -dict="$DICT" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus"
