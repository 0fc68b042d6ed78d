#include "platform/core/Settings.h"

namespace core {
namespace {

// The INI store writes plain values as text, so once the file has been read back a stored `true` is the
// string "true": a value is unchanged when it is equal, or when either side is that text form of the other.
bool sameStoredValue(const QVariant& stored, const QVariant& value) {
  if (stored == value) return true;
  if (stored.metaType() == value.metaType()) return false;
  const bool storedIsText = stored.metaType().id() == QMetaType::QString;
  const bool valueIsText = value.metaType().id() == QMetaType::QString;
  if (!storedIsText && !valueIsText) return false;
  if (!stored.canConvert<QString>() || !value.canConvert<QString>()) return false;
  return stored.toString() == value.toString();
}

}  // namespace

Settings::Settings(std::unique_ptr<QSettings> store) : store_(std::move(store)) {}

Settings& Settings::shared() {
  static Settings instance(
      std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "RAVAvidir", "RAVAvidir"));
  return instance;
}

void Settings::setStorageForTesting(const QString& path) {
  // The shared object stays the same, so connections made to it keep working.
  shared().store_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QVariant Settings::value(const QString& key, const QVariant& fallback) const {
  return store_->value(key, fallback);
}

bool Settings::contains(const QString& key) const {
  return store_->contains(key);
}

bool Settings::boolValue(const QString& key, bool fallback) const {
  const QVariant stored = store_->value(key);
  if (!stored.isValid() || !stored.canConvert<bool>()) return fallback;
  return stored.toBool();
}

void Settings::setValue(const QString& key, const QVariant& value) {
  if (store_->contains(key) && sameStoredValue(store_->value(key), value)) return;
  store_->setValue(key, value);
  emit changed(key);
}

void Settings::remove(const QString& key) {
  if (!store_->contains(key)) return;
  store_->remove(key);
  emit changed(key);
}

}  // namespace core
