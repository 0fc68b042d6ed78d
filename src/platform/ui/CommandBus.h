#pragma once
// Menu commands as named notices: a menu item posts its name with the document of its window (or a plain
// value such as a tool's raw value) and whoever handles that name acts on it. Main thread only.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ui {

class CommandBus : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Delivers `posted` at once, to every receiver, in the order they connected.
  void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {});

 signals:
  void posted(const QString& name, const QVariant& object, const QVariantMap& userInfo);
};

}  // namespace ui
