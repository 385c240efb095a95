// The form library's own nibs, which are code here: "NFBHeaderSection" (the section header)
// and "NFBFooterSection" (registered for every section, never shown: footers are titles).
// registerFormResources() puts them into the library's bundle when they are not there yet
// (once per service context); DORavuZuzodadNib calls it first. Main thread.
#pragma once

namespace nfb {

void registerFormResources();

}  // namespace nfb
