// Forward declarations of the form model and the form table controllers.
#pragma once

class DORavuZuzodadClass;
class NFBTheme;
class NFBRowTheme;
class NFBSectionTheme;
class NFBTableViewTheme;
class NFBTextAttribute;
class NFBTextAttributeStyle;
class NFBRow;
class NFBRowContext;
class NFBSection;
class NFBSectionContext;
class NFBCellDisclosure;
class NFBValidationRow;
class NFBStateMode;
class NFBCell;
class NFBHeaderSection;
class NFBStandardTableViewController;
