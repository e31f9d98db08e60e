// The copies-and-collate item of the document tree: an up-down number with
// the collate box beside it, read from and written to the DEVMODE's public
// copies and collate fields.
#include <algorithm>

#include "ui_core.h"

namespace unidrvui {

OPTITEM CopiesItem(ItemTree& tree, const DEVMODEW& devmode, bool collates) {
  auto keep = [&](const char16_t* text) {
    tree.texts.push_back(std::make_unique<std::u16string>(text));
    return tree.texts.back()->data();
  };
  // Option 0 is the text after the number, option 1 carries the range.
  auto params = std::make_unique<std::vector<OPTPARAM>>();
  params->push_back(OPTPARAM{OPTPARAM_CBSIZE, 0, 0, keep(u"copies"), 0, 0, {}});
  params->push_back(OPTPARAM{OPTPARAM_CBSIZE, 0, 0, nullptr, 1, kMaxCopies, {}});
  auto type = std::make_unique<OPTTYPE>();
  *type = OPTTYPE{OPTTYPE_CBSIZE, TVOT_UDARROW, 0, WORD(params->size()), 0, params->data(), 0, {}, {}};
  auto box = std::make_unique<EXTCHKBOX>();
  *box = EXTCHKBOX{WORD(sizeof(EXTCHKBOX)), 0, keep(u"Collate"), nullptr, keep(u"Collated"), 0, {}, {}};
  auto data = std::make_unique<USERDATA>();
  *data = USERDATA{USERDATA_CBSIZE, 0, nullptr, nullptr, 0, kCopiesItem, nullptr, {}};

  OPTITEM item{};
  item.cbSize = OPTITEM_CBSIZE;
  item.Level = 2;
  item.Flags = OPTIF_CALLBACK;
  if (!collates) item.Flags |= OPTIF_EXT_HIDE;
  if (collates && devmode.dmCollate == DMCOLLATE_TRUE) item.Flags |= OPTIF_ECB_CHECKED;
  item.UserData = reinterpret_cast<ULONG_PTR>(data.get());
  item.pName = keep(u"Copies");
  item.Sel = std::clamp<LONG>(devmode.dmCopies, 1, kMaxCopies);
  item.pExtChkBox = box.get();
  item.pOptType = type.get();
  item.DMPubID = DMPUB_COPIES_COLLATE;
  tree.params.push_back(std::move(params));
  tree.types.push_back(std::move(type));
  tree.checkBoxes.push_back(std::move(box));
  tree.userData.push_back(std::move(data));
  return item;
}

bool IsCopiesItem(const ItemTree& tree, const OPTITEM& item) {
  // Only the driver's own items carry its USERDATA; the plug-in's records
  // hold whatever the plug-in put there.
  const OPTITEM* first = tree.items.data();
  if (&item < first || &item >= first + tree.driverCount) return false;
  auto* data = reinterpret_cast<const USERDATA*>(item.UserData);
  return data && data->wItemIdentifier == kCopiesItem;
}

void TakeCopiesItem(const OPTITEM& item, DEVMODEW* devmode) {
  if (!devmode) return;
  devmode->dmCopies = short(std::clamp<LONG>(item.Sel, 1, kMaxCopies));
  devmode->dmFields |= DM_COPIES;
  if (item.Flags & OPTIF_EXT_HIDE) return;
  devmode->dmCollate = (item.Flags & OPTIF_ECB_CHECKED) ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
  devmode->dmFields |= DM_COLLATE;
}

}  // namespace unidrvui
