// Label printing: a labels.json list drawn directly through System.Drawing, or label documents
// printed one by one by Word. Each print job is one PowerShell child.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::sevk {

// The script that prints every record of a label list on 55.6 x 36.6 mm pages.
std::string direct_label_print_script(std::string_view list_path, std::string_view printer);

// The script that has Word print one document on the printer.
std::string word_label_print_script(std::string_view printer, std::string_view document_path);

// The folder-listing filter of document printing: an extension of exactly "docx".
bool next_docx_path(std::string_view file_name);

// The .docx documents of a folder in print order (paths compared name by name, byte-wise); the
// system's error text when the folder cannot be listed. Unreadable entries are passed over.
std::expected<std::vector<std::string>, std::string> docx_documents(std::string_view folder);

// Prints a label list directly; the child's success line, or the message of the failure. A list
// with a row of more than `max_labels_per_row` labels is refused before any child starts.
std::expected<std::string, std::string> print_label_list(std::string_view list_path, std::string_view printer);

// Prints the documents in order, going on past a failed one; the summary, or the summary as the
// message when none printed.
std::expected<std::string, std::string> print_label_documents(const std::vector<std::string>& documents,
                                                              std::string_view printer);

// The command: a folder with labels.json or a .json list is printed directly, else the documents.
std::expected<std::string, std::string> print_labels(std::string_view printer, std::string_view path);

}  // namespace varduna::sevk
