// The ids of the Win32 face's resources, shared by the resource script and the face. A
// control's id is 1000 plus its control number, clear of IDOK (1) and IDCANCEL (2), which the
// dialog manager sends for Enter and Escape and for a close request.
#pragma once

#define ARCAVEX_CONTROL_ID(number) (1000 + (number))

// Dialog templates, named like the procedures whose windows they are.
#define IDD_MAIN 100
#define IDD_CONFIRMAR 101
#define IDD_CONFIRMA_2 102
#define IDD_PROGRESS 103
#define IDD_QUESTION 104
#define IDD_COMPARISON 105

// The main window's controls, by their numbers.
#define IDC_LIST ARCAVEX_CONTROL_ID(1)
#define IDC_LOOKUPFILE ARCAVEX_CONTROL_ID(2)
#define IDC_LOOKUPFILE_3 ARCAVEX_CONTROL_ID(3)
#define IDC_BUTTON1 ARCAVEX_CONTROL_ID(4)
#define IDC_BUTTON1_2 ARCAVEX_CONTROL_ID(5)
#define IDC_BUTTON1_3 ARCAVEX_CONTROL_ID(6)
#define IDC_LOOKUPFILE_2 ARCAVEX_CONTROL_ID(7)
#define IDC_BUTTON1_4 ARCAVEX_CONTROL_ID(8)
#define IDC_BUTTON1_5 ARCAVEX_CONTROL_ID(9)
#define IDC_BUTTON1_6 ARCAVEX_CONTROL_ID(10)
#define IDC_LIST_2 ARCAVEX_CONTROL_ID(11)
#define IDC_BUTTON1_7 ARCAVEX_CONTROL_ID(12)
#define IDC_CON_TOPE ARCAVEX_CONTROL_ID(13)
#define IDC_PROMPT1 ARCAVEX_CONTROL_ID(14)
#define IDC_BUTTON1_8 ARCAVEX_CONTROL_ID(15)
#define IDC_BUTTON1_9 ARCAVEX_CONTROL_ID(16)
// The spin box's arrows, beside its edit (control 13), which is their buddy.
#define IDC_CON_TOPE_ARROWS ARCAVEX_CONTROL_ID(50)

// The confirmations' two buttons.
#define IDC_CONFIRM_NO ARCAVEX_CONTROL_ID(1)   // "No-Cancelar"
#define IDC_CONFIRM_YES ARCAVEX_CONTROL_ID(2)  // the yes-button

// The progress window's lines, bars and its button "Dejar de esperar".
#define IDC_PROGRESS_COUNT 1101
#define IDC_PROGRESS_BAR 1102
#define IDC_PROGRESS_FILE 1103
#define IDC_PROGRESS_FILE_BAR 1104
#define IDC_PROGRESS_HOLDER 1105
#define IDC_PROGRESS_STOP_WAITING 1106

// A question's text (its buttons are the confirmations'), and the comparison window's text.
#define IDC_QUESTION_TEXT 1201
#define IDC_COMPARISON_TEXT 1202
