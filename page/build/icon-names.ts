// The icon names the page's code uses, read from its source: every string in the `name` of an
// <Icon>, and in attributes and object properties called `icon` or ending in `Icon` (the tables of
// navigation, statuses, activity and notifications). Strings that cannot be an icon's name (a CSS
// class, a path) are not names.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";

const iconName = /^[a-z][a-z0-9_]*$/;
const namesIcon = (property: string) => property === "icon" || property.endsWith("Icon");

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "test" ? [] : sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

const comparisons = new Set([ts.SyntaxKind.EqualsEqualsEqualsToken, ts.SyntaxKind.ExclamationEqualsEqualsToken, ts.SyntaxKind.EqualsEqualsToken, ts.SyntaxKind.ExclamationEqualsToken]);

/** The strings an expression may give: a condition's branches, not what the condition compares. */
function stringsIn(node: ts.Node, found: (text: string, at: ts.Node) => void): void {
  if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) found(node.text, node);
  else if (ts.isConditionalExpression(node)) [node.whenTrue, node.whenFalse].forEach((branch) => stringsIn(branch, found));
  else if (ts.isBinaryExpression(node) && comparisons.has(node.operatorToken.kind)) return;
  else ts.forEachChild(node, (child) => stringsIn(child, found));
}

/** Each name with the first place that uses it ("file:line"), from the sources under `folder`. */
export function collectIconNames(folder: string): Map<string, string> {
  const names = new Map<string, string>();
  for (const path of sourceFiles(folder)) {
    const source = ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true);
    const take = (text: string, at: ts.Node) => {
      if (!iconName.test(text) || names.has(text)) return;
      names.set(text, `${relative(folder, path)}:${source.getLineAndCharacterOfPosition(at.getStart()).line + 1}`);
    };
    const visit = (node: ts.Node): void => {
      if (ts.isJsxAttribute(node) && node.initializer) {
        const attribute = node.name.getText(source);
        const element = node.parent.parent;
        const onIcon = (ts.isJsxSelfClosingElement(element) || ts.isJsxOpeningElement(element)) && element.tagName.getText(source) === "Icon";
        if ((onIcon && attribute === "name") || namesIcon(attribute)) stringsIn(node.initializer, take);
      } else if (ts.isPropertyAssignment(node) && namesIcon(node.name.getText(source))) {
        stringsIn(node.initializer, take);
      }
      ts.forEachChild(node, visit);
    };
    visit(source);
  }
  return names;
}
