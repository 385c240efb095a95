// Forward declarations of nfb_text's types, for headers that only name them.
#pragma once

class NFBTextField;
class NFBTextFieldRow;
class NFBTextFieldCell;
class NFBPasswordTextFieldRow;
class NFBPasswordTextFieldCell;
class NFBTextViewRow;
class NFBTextViewCell;
class NFBNumberTextField;
class NFBNumberTextFieldRow;
class NFBNumberTextFieldCell;
class NFBPhoneTextField;
class NFBPhoneRow;
class NFBPhoneCell;
class NFBDateTextFieldRow;
class NFBDateTextFieldCell;
