/*
 * Builds both maps once in the constructor, and afterwards only reads them. Every query looks up a
 * string_view key through the transparent comparators.
 */
#include "driver/model_family_map.h"

CModelFamilyMap::CModelFamilyMap(std::initializer_list<Pair> pairs) {
  for (const Pair& pair : pairs) {
    // A model paired with an empty family still gets its model_to_family_ entry, so IsKnownModel
    // answers true for it even though no family set contains it.
    if (!pair.family.empty()) families_[std::wstring(pair.family)].emplace(pair.model);
    model_to_family_.insert_or_assign(std::wstring(pair.model), std::wstring(pair.family));
  }
}

bool CModelFamilyMap::IsKnownModel(std::wstring_view model) const {
  return model_to_family_.find(model) != model_to_family_.end();
}

bool CModelFamilyMap::IsModelInFamily(std::wstring_view model, std::wstring_view family) const {
  const ModelSet* models = FindFamily(family);
  return models != nullptr && models->find(model) != models->end();
}

const CModelFamilyMap::ModelSet* CModelFamilyMap::FindFamily(std::wstring_view family) const {
  const auto it = families_.find(family);
  return it == families_.end() ? nullptr : &it->second;
}
