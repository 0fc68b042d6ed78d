/*
 * Runs HarfBuzz's subsetter over a font program and returns the smaller program, with a table from
 * old to new glyph numbers when they change. The steps nest, each releasing its own object on the
 * way out, so a failure at any depth leaves the result empty.
 */
#include "platform/gfx/FontCutting.h"

#include <algorithm>

#include <hb-subset.h>

namespace gfx {

std::optional<CutFontProgram> cutFontProgram(std::span<const std::uint8_t> program, unsigned faceIndex,
                                             std::span<const int> glyphs, GlyphNumbers numbers) {
  if (program.empty()) return std::nullopt;
  // The blob refers to the caller's bytes without copying them, so they must stay valid until the
  // face is destroyed below.
  hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(program.data()),
                                   static_cast<unsigned>(program.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, faceIndex);
  // The face holds its own reference to the blob.
  hb_blob_destroy(blob);
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  std::optional<CutFontProgram> result;
  if (input) {
    hb_set_t* keep = hb_subset_input_glyph_set(input);
    hb_set_add(keep, 0);
    for (const int glyph : glyphs) hb_set_add(keep, static_cast<hb_codepoint_t>(glyph));
    // Outlines and metrics are all a drawing or a PDF font needs: no layout tables, no hinting.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "BASE", "JSTF", "MATH", "kern", "morx", "kerx", "DSIG"})
      hb_set_add(dropped, hb_tag_from_string(tag, 4));
    unsigned flags = HB_SUBSET_FLAGS_NO_HINTING;
    // With this flag glyphs 5 and 9 keep their numbers; without it the kept glyphs are packed
    // together.
    if (numbers == GlyphNumbers::kept) flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input, flags);

    if (hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face, input)) {
      if (hb_face_t* cut = hb_subset_plan_execute_or_fail(plan)) {
        hb_blob_t* out = hb_face_reference_blob(cut);
        unsigned length = 0;
        const char* bytes = hb_blob_get_data(out, &length);
        if (bytes && length > 0) {
          CutFontProgram c;
          // Copied because the bytes belong to the blob released below.
          c.bytes.assign(bytes, length);
          if (numbers == GlyphNumbers::renumbered) {
            const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
            const int last = glyphs.empty() ? 0 : *std::max_element(glyphs.begin(), glyphs.end());
            // For glyphs 5 and 9 the table has 10 entries, and those not asked for stay 0.
            c.newGlyphByOld.assign(static_cast<size_t>(last) + 1, 0);
            for (const int glyph : glyphs) {
              const hb_codepoint_t mapped = hb_map_get(mapping, static_cast<hb_codepoint_t>(glyph));
              c.newGlyphByOld[static_cast<size_t>(glyph)] = mapped == HB_MAP_VALUE_INVALID ? 0 : static_cast<int>(mapped);
            }
          }
          result = std::move(c);
        }
        hb_blob_destroy(out);
        hb_face_destroy(cut);
      }
      hb_subset_plan_destroy(plan);
    }
    hb_subset_input_destroy(input);
  }
  hb_face_destroy(face);
  return result;
}

}  // namespace gfx
