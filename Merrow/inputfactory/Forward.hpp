// Forward declarations of the input factory's classes.
#pragma once

class ChatInputObjectFactory;
