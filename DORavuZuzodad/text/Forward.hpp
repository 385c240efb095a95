// Forward declarations of nfb_text's types, for headers that only name them.
#pragma once

class NFBTextField;
