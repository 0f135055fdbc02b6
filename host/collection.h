// Collection: the host run time's ordered collection, values numbered from
// 1, as a dispatch object: Item(Index) (the default member), Count,
// Add(Item) and Remove(Index). An Index outside 1..Count fails with
// "Invalid procedure call or argument" (5). Components hand lists of values
// to their hosts in one (a message's recipients, for example).
#pragma once

#include <vector>

#include "host/interface_builder.h"

namespace host {

class Collection : public DispatchObject<Collection> {
  public:
    static const InterfaceInfo& Interface();

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    Result<Variant> Item(int32_t index) const;
    void Add(Variant item) { items_.push_back(std::move(item)); }
    Status Remove(int32_t index);

  private:
    std::vector<Variant> items_;
};

}  // namespace host
