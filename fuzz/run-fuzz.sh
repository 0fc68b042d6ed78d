#!/usr/bin/env bash
# Builds one libFuzzer target (fuzz/build-fuzzers.sh, which also replays its seeds) and fuzzes it.
#   fuzz/run-fuzz.sh TARGET SECONDS      e.g. fuzz/run-fuzz.sh xref_fuzzer 600
# The working corpus lives in build-fuzz/corpus-TARGET, seeded from fuzz/seeds/TARGET/ and, for the PDF
# readers, from a few small files of the shared corpus when that is present. Findings are written to
# build-fuzz/findings-TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
TARGET=${1:?usage: fuzz/run-fuzz.sh TARGET SECONDS}
RUN_SECONDS=${2:?usage: fuzz/run-fuzz.sh TARGET SECONDS}
export FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
CORPUS_FILES=${RAVAVIDIR_CORPUS_DIR:-../shared/corpus}/files

fuzz/build-fuzzers.sh "$TARGET"

corpus="$FUZZ_BUILD_DIR/corpus-$TARGET"
findings="$FUZZ_BUILD_DIR/findings-$TARGET"
mkdir -p "$corpus" "$findings"
cp -n fuzz/seeds/"$TARGET"/* "$corpus/"

DICT=fuzz/pdf.dict
LIMITS="-rss_limit_mb=4096"
case "$TARGET" in
  xref_fuzzer | object_graph_fuzzer | form_writer_fuzzer)
    for seed in gen-mu-boxes-offset-origin.pdf gen-rl-pages-rotated.pdf gen-rl-pages-r2-rc4-40.pdf gen-rl-form.pdf \
                gen-rl-pages-r3-rc4-128.pdf pub-pdfjs-inks-basic.pdf pub-pdfjs-textfields-comb.pdf \
                pub-qpdf-enc-r4-aes128.pdf pub-qpdf-enc-r4-aes128-clearmeta.pdf pub-qpdf-dmg-prev-loop.pdf; do
      if [[ -f "$CORPUS_FILES/$seed" ]]; then cp -n "$CORPUS_FILES/$seed" "$corpus/"; fi
    done
    ;;
  # Content streams, not files.
  appearance_replay_fuzzer | content_placements_fuzzer)
    DICT=fuzz/appearance.dict
    ;;
  # The package readers: a malloc cap above what 20,000 bytes may inflate to (1032 x 20,000 + 64 KiB,
  # about 21 MB) but far below what a claimed size could ask for.
  fallback_package_fuzzer | package_scanner_fuzzer)
    LIMITS="-rss_limit_mb=2048 -malloc_limit_mb=64"
    ;;
  form_payload_json_fuzzer)
    DICT=fuzz/json.dict
    ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
exec "$FUZZ_BUILD_DIR/fuzz/$TARGET" -max_total_time="$RUN_SECONDS" -max_len=20000 $LIMITS \
  -dict="$DICT" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus"
