/*
 * Turns the JSON fields of one component into typed values. The header's templates look a name up
 * with take() and hand the value to the read() overload for the output's type. An overload here
 * that meets a wrong value leaves its output alone and reports through fail(), which clears ok_
 * and tells the LoadContext. References are only checked for form; finding the target waits for a
 * deferred call, whose errors go to the context without touching ok_.
 */
#include "engine/core/field_reader.hpp"

#include <cmath>
#include <utility>

#include "engine/core/scene_loader.hpp"

namespace engine {

FieldReader::FieldReader(const nlohmann::json& fields, LoadContext& context, GameObject& self)
    : fields_(fields), context_(context), self_(self) {}

// The name counts as known even if its value then fails to read, so a bad field is not also listed
// by unknownFields(). The pointer leads into the caller's JSON.
const nlohmann::json* FieldReader::take(std::string_view name) {
  std::string key(name);
  auto it = fields_.find(key);
  if (it == fields_.end()) return nullptr;
  taken_.insert(key);
  return &*it;
}

void FieldReader::fail(const std::string& message) {
  ok_ = false;
  context_.error(&self_, message);
}

// Complete only after the component has made all its reads, since a field not yet taken is listed.
std::vector<std::string> FieldReader::unknownFields() const {
  std::vector<std::string> out;
  for (auto& [key, value] : fields_.items())
    if (key != "type" && !taken_.contains(key)) out.push_back(key);
  return out;
}

void FieldReader::typeError(std::string_view name, const char* expected) {
  fail("field \"" + std::string(name) + "\" must be " + expected);
}

void FieldReader::failChoice(std::string_view name, const std::vector<std::string_view>& options) {
  std::string message = std::string(name) + " must be ";
  for (std::size_t i = 0; i < options.size(); ++i) {
    // The last option is joined with "or": three give "A, B or C", two give "A or B".
    if (i > 0) message += i + 1 == options.size() ? " or " : ", ";
    message += options[i];
  }
  fail(message);
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, bool& out) {
  if (v.is_boolean())
    out = v.get<bool>();
  else
    typeError(name, "true or false");
}

// A float with no fraction is accepted too: 3.0 gives 3, while 3.5 is a type error.
void FieldReader::read(std::string_view name, const nlohmann::json& v, int& out) {
  if (v.is_number_integer())
    out = v.get<int>();
  else if (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())
    out = static_cast<int>(v.get<double>());
  else
    typeError(name, "a whole number");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, float& out) {
  if (v.is_number() && std::isfinite(v.get<double>()))
    out = v.get<float>();
  else
    typeError(name, "a number");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, double& out) {
  if (v.is_number() && std::isfinite(v.get<double>()))
    out = v.get<double>();
  else
    typeError(name, "a number");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, std::string& out) {
  if (v.is_string())
    out = v.get<std::string>();
  else
    typeError(name, "a text");
}

namespace {
// On failure out may already hold the leading numbers, so callers pass a local array with room for
// maxCount floats and use it only on true.
bool numbers(const nlohmann::json& v, std::size_t minCount, std::size_t maxCount, float* out) {
  if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number() || !std::isfinite(v[i].get<double>())) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}
}  // namespace

void FieldReader::read(std::string_view name, const nlohmann::json& v, Vec2& out) {
  float f[2];
  if (numbers(v, 2, 2, f))
    out = {f[0], f[1]};
  else
    typeError(name, "[x, y]");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, Vec3& out) {
  float f[3];
  if (numbers(v, 3, 3, f))
    out = {f[0], f[1], f[2]};
  else
    typeError(name, "[x, y, z]");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, Quat& out) {
  float f[3];
  if (numbers(v, 3, 3, f))
    out = Quat::euler(f[0], f[1], f[2]);
  else
    typeError(name, "Euler angles [x, y, z] in degrees");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, Color& out) {
  // Alpha starts at 1, so [0.2, 0.4, 0.6] comes out opaque; a fourth number replaces it.
  float f[4] = {1, 1, 1, 1};
  if (numbers(v, 3, 4, f))
    out = {f[0], f[1], f[2], f[3]};
  else
    typeError(name, "a colour [r, g, b] or [r, g, b, a]");
}

void FieldReader::read(std::string_view name, const nlohmann::json& v, Ref<GameObject>& out) {
  deferReference(name, v, [&out](GameObject* o) {
    out = o;
    return true;
  });
}

// The target may be built later than this component, so only the form is checked now. The callers'
// assign holds a reference to the output field, which must stay in place until the deferred call
// runs.
void FieldReader::deferReference(std::string_view name, const nlohmann::json& v,
                                 std::function<bool(GameObject*)> assign) {
  if (v.is_null()) {
    assign(nullptr);
    return;
  }
  if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string()) {
    typeError(name, "a reference {\"ref\": \"Path/To/Object\"}");
    return;
  }
  std::string path = v["ref"].get<std::string>();
  // Copied, as the text behind the view may be gone when the deferred call runs.
  std::string field(name);
  GameObject* self = &self_;
  LoadContext* ctx = &context_;
  context_.defer([assign = std::move(assign), path, field, self, ctx]() {
    GameObject* target = ctx->resolve(*self, path);
    if (!target)
      ctx->error(self, "field \"" + field + "\": no object at \"" + path + "\"");
    else if (!assign(target))
      ctx->error(self, "field \"" + field + "\": \"" + path + "\" lacks the component");
  });
}

}  // namespace engine
