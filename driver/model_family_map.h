// CModelFamilyMap: groups instrument model names into families. Model and
// family names compare exactly (case-sensitive). Built once from a list of
// (model, family) pairs and only read afterwards.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>

class CModelFamilyMap {
 public:
  using ModelSet = std::set<std::wstring, std::less<>>;

  struct Pair {
    std::wstring_view model;
    std::wstring_view family;  // empty: the model belongs to no family
  };

  // Each pair makes the model known and, when its family is not empty, adds
  // it to that family's set. A later pair for the same model replaces the
  // model's family entry but leaves it in the sets of earlier families.
  explicit CModelFamilyMap(std::initializer_list<Pair> pairs);

  // True when some pair named the model.
  bool IsKnownModel(std::wstring_view model) const;
  // True when the model is in the family's set.
  bool IsModelInFamily(std::wstring_view model, std::wstring_view family) const;
  // The models of the family, or null when no pair names that family.
  const ModelSet* FindFamily(std::wstring_view family) const;

 private:
  std::map<std::wstring, ModelSet, std::less<>> families_;
  std::map<std::wstring, std::wstring, std::less<>> model_to_family_;
};
