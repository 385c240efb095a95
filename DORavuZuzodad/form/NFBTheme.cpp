/*
 * Creates the three default themes together and hands out the instance held by the current service
 * context.
 */
#include "DORavuZuzodad/form/NFBTheme.hpp"

#include "platform/runtime/ServiceContext.hpp"

NFBTheme::NFBTheme()
    : rowTheme(std::make_shared<NFBRowTheme>()),
      sectionTheme(std::make_shared<NFBSectionTheme>()),
      tableViewTheme(std::make_shared<NFBTableViewTheme>()) {}

std::shared_ptr<NFBTheme> NFBTheme::shared() {
    return pf::ServiceContext::current().get<NFBTheme>();
}
