#include "document/PageImageCaches.h"

namespace document {

namespace {

class NoThumbnails final : public ThumbnailStore {
 public:
  void link(std::weak_ptr<pdf::Document>, PageOverlays) override {}
  void invalidate(const std::set<int>&, bool) override {}
  std::set<int> imagePages() const override { return {}; }
  std::set<int> visibleIndices() const override { return {}; }
};

class NoCaches final : public PageImageCaches {
 public:
  std::unique_ptr<ThumbnailStore> makeThumbnailStore() override { return std::make_unique<NoThumbnails>(); }
  void purgeDocument(const std::shared_ptr<pdf::Document>&) override {}
  void forgetDocument(const std::shared_ptr<pdf::Document>&) override {}
};

// Not owned: the registered object must stay alive until it is replaced or unregistered with
// nullptr.
PageImageCaches* registered = nullptr;

}  // namespace

void registerPageImageCaches(PageImageCaches* caches) { registered = caches; }

PageImageCaches& pageImageCaches() {
  // Built on first use and kept, so the returned reference stays valid.
  static NoCaches none;
  return registered ? *registered : none;
}

}  // namespace document
