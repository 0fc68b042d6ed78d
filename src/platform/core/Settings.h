#pragma once
// The user's settings (QSettings), with one signal per changed key. Keys are used exactly as given.

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

namespace core {

class Settings : public QObject {
  Q_OBJECT
 public:
  // The process-wide store (main thread). Tests may point it elsewhere with setStorageForTesting.
  static Settings& shared();
  // A store in an INI file at `path`, for tests.
  static void setStorageForTesting(const QString& path);

  QVariant value(const QString& key, const QVariant& fallback = {}) const;
  bool contains(const QString& key) const;
  bool boolValue(const QString& key, bool fallback) const;
  void setValue(const QString& key, const QVariant& value);  // emits changed(key) only when the value differs
  void remove(const QString& key);                            // emits changed(key) when it was present

 signals:
  void changed(const QString& key);

 private:
  explicit Settings(std::unique_ptr<QSettings> store);
  std::unique_ptr<QSettings> store_;
};

}  // namespace core
