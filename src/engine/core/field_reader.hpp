#pragma once
// Reads the fields of one component from scene or template data. Every read is optional unless
// made with `required`; a present field of the wrong type, a missing required field or a field the
// component does not know is an error that skips the object.
#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/math/quat.hpp"

namespace engine {

class LoadContext;

class FieldReader {
 public:
  FieldReader(const nlohmann::json& fields, LoadContext& context, GameObject& self);

  template <class T>
  FieldReader& field(std::string_view name, T& out) {
    if (const nlohmann::json* v = take(name)) read(name, *v, out);
    return *this;
  }
  template <class T>
  FieldReader& required(std::string_view name, T& out) {
    if (const nlohmann::json* v = take(name))
      read(name, *v, out);
    else
      fail("missing field \"" + std::string(name) + "\"");
    return *this;
  }
  // A field holding a nested object whose members `read(FieldReader&)` takes in turn.
  template <class F>
  FieldReader& object(std::string_view name, F&& read) {
    const nlohmann::json* v = take(name);
    if (!v) return *this;
    if (!v->is_object()) {
      typeError(name, "an object");
      return *this;
    }
    FieldReader nested(*v, context_, self_);
    read(nested);
    if (!nested.ok()) ok_ = false;
    for (auto& unknown : nested.unknownFields())
      fail("field \"" + std::string(name) + "\": unknown member \"" + unknown + "\"");
    return *this;
  }
  // A text field naming one of `options`: sets `out` to the value named and returns true; an
  // absent or empty field leaves `out` alone, and any other text fails with "<name> must be A,
  // B or C".
  template <class T>
  bool choice(std::string_view name, T& out,
              std::initializer_list<std::pair<std::string_view, T>> options) {
    std::string text;
    field(name, text);
    if (text.empty()) return false;
    for (const auto& [optionName, value] : options)
      if (text == optionName) {
        out = value;
        return true;
      }
    std::vector<std::string_view> names;
    for (const auto& option : options) names.push_back(option.first);
    failChoice(name, names);
    return false;
  }
  // The raw value of a field (marks it as known), or null when absent.
  const nlohmann::json* take(std::string_view name);
  bool has(std::string_view name) const { return fields_.contains(std::string(name)); }
  void fail(const std::string& message);
  bool ok() const { return ok_; }
  GameObject& self() const { return self_; }
  // Field names present in the data that no read asked for (besides "type").
  std::vector<std::string> unknownFields() const;

 private:
  void read(std::string_view name, const nlohmann::json& v, bool& out);
  void read(std::string_view name, const nlohmann::json& v, int& out);
  void read(std::string_view name, const nlohmann::json& v, float& out);
  void read(std::string_view name, const nlohmann::json& v, double& out);
  void read(std::string_view name, const nlohmann::json& v, std::string& out);
  void read(std::string_view name, const nlohmann::json& v, Vec2& out);
  void read(std::string_view name, const nlohmann::json& v, Vec3& out);
  void read(std::string_view name, const nlohmann::json& v, Quat& out);  // Euler degrees
  void read(std::string_view name, const nlohmann::json& v, Color& out);
  void read(std::string_view name, const nlohmann::json& v, Ref<GameObject>& out);

  template <class C>
  requires std::is_base_of_v<Component, C>
  void read(std::string_view name, const nlohmann::json& v, Ref<C>& out) {
    deferReference(name, v, [&out](GameObject* o) {
      out = o ? o->getComponent<C>() : nullptr;
      return o == nullptr || out.get() != nullptr;
    });
  }

  template <class T>
  void read(std::string_view name, const nlohmann::json& v, std::vector<T>& out) {
    if (!v.is_array()) {
      typeError(name, "an array");
      return;
    }
    out.clear();
    out.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) read(name, v[i], out[i]);
  }

  void typeError(std::string_view name, const char* expected);
  void failChoice(std::string_view name, const std::vector<std::string_view>& options);
  // Resolves a {"ref": path} value once the whole file is built and hands the object (null when
  // the value is null) to `assign`, which returns false when the object lacks what it needs.
  void deferReference(std::string_view name, const nlohmann::json& v,
                      std::function<bool(GameObject*)> assign);

  const nlohmann::json& fields_;
  LoadContext& context_;
  GameObject& self_;
  std::set<std::string> taken_;
  bool ok_ = true;
};

}  // namespace engine
