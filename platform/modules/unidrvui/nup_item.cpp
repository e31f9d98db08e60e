// The pages-per-sheet item of the document tree: seven choices (1, 2, 4, 6,
// 9 and 16 pages on a side, and the booklet), kept in the core's area of the
// DEVMODE. No feature of the description file stands behind it.
#include "platform/unidrv_devmode.h"
#include "ui_core.h"

namespace unidrvui {

OPTITEM NupItem(ItemTree& tree, WORD option) {
  auto keep = [&](const char16_t* text) {
    tree.texts.push_back(std::make_unique<std::u16string>(text));
    return tree.texts.back()->data();
  };
  static const char16_t* const kChoices[platform::kNupOptionCount] = {u"1", u"2", u"4", u"6", u"9", u"16",
                                                                       u"Booklet"};
  auto params = std::make_unique<std::vector<OPTPARAM>>();
  for (const char16_t* c : kChoices) params->push_back(OPTPARAM{OPTPARAM_CBSIZE, 0, 0, keep(c), 0, 0, {}});
  auto type = std::make_unique<OPTTYPE>();
  *type = OPTTYPE{OPTTYPE_CBSIZE, TVOT_LISTBOX, 0, WORD(params->size()), 0, params->data(), 0, {}, {}};
  auto data = std::make_unique<USERDATA>();
  *data = USERDATA{USERDATA_CBSIZE, 0, nullptr, nullptr, 0, kNupItem, nullptr, {}};
  OPTITEM item{};
  item.cbSize = OPTITEM_CBSIZE;
  item.Level = 2;
  item.Flags = OPTIF_CALLBACK;
  item.UserData = reinterpret_cast<ULONG_PTR>(data.get());
  item.pName = keep(u"Pages per Sheet");
  item.Sel = option < platform::kNupOptionCount ? option : 0;
  item.pOptType = type.get();
  item.DMPubID = DMPUB_NUP;
  tree.params.push_back(std::move(params));
  tree.types.push_back(std::move(type));
  tree.userData.push_back(std::move(data));
  return item;
}

bool IsNupItem(const ItemTree& tree, const OPTITEM& item) {
  const OPTITEM* first = tree.items.data();
  if (&item < first || &item >= first + tree.driverCount) return false;
  auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  return data && data->wItemIdentifier == kNupItem;
}

}  // namespace unidrvui
