// Resource numbers of the RA control module, shared by the .rc and the code.
#pragma once

#define IDB_CTL4RA 101
#define IDS_VERSION 102
