// Control ids of the password dialog resource "PW_DIALOG"; shared by the resource script and the code.
#pragma once

#define PW_EDIT 101
#define PW_LABEL 4
#define PW_OK 102
#define PW_CANCEL 103
